/* A C program that embeds libombrix through the SAA interface alone, as another host's
 * embedder would: RexxStart with programs in store and in a file, exits for the program's
 * input and output and its start and end, a function of its own that makes every kind of
 * variable pool request, and a package registered by the program. It prints what it saw,
 * which tests/golden/embedding.transcript holds.
 *   embedding PROGRAM-FILE   (OMBRIX_PATH names the directory of libqalpik1.so) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ombrix/saa.h>

/* Runs small Rexx programs through RexxStart and prints what comes back, so that the behaviour
   shows as text on stdout. main fills the argument and exit lists and hands them to run, which
   makes the call. While a program runs, the interpreter calls back into the three handlers
   declared here, and PoolRequests and start_and_end reach the program's variables through
   RexxVariablePool. Handlers are found by their registered names, so registration must come before
   the run that relies on it. */
static RexxExitHandler input_output, start_and_end;
static RexxFunctionHandler PoolRequests;

/* The RXSIO exit: the program's lines are printed marked by their kind, and PULL reads a
 * line of ours. */
static LONG input_output(LONG exit_number, LONG subfunction, PEXIT parameters) {
  static const char typed[] = "typed by the embedder";
  if (exit_number != RXSIO) return RXEXIT_NOT_HANDLED;
  if (subfunction == RXSIOSAY || subfunction == RXSIOTRC) {
    const RXSIOSAY_PARM *line = (const RXSIOSAY_PARM *)parameters;
    /* An RXSTRING is counted and need not end in a NUL, so the length goes in as the precision,
       which printf takes as an int. */
    printf("%s %.*s\n",
           subfunction == RXSIOSAY ? "say:" : "trace:", (int)line->rxsio_string.strlength,
           line->rxsio_string.strptr);
    return RXEXIT_HANDLED;
  }
  if (subfunction == RXSIOTRD) {
    RXSIOTRD_PARM *read = (RXSIOTRD_PARM *)parameters;
    /* The reply goes out in a block of its own that replaces the string in rxsiotrd_retc, so the
       size of the buffer that came in does not matter. The block is not freed here, since it
       leaves with the answer. */
    char *memory = (char *)RexxAllocateMemory(sizeof typed - 1);
    if (memory == NULL) return RXEXIT_RAISE_ERROR;
    memcpy(memory, typed, sizeof typed - 1);
    MAKERXSTRING(read->rxsiotrd_retc, memory, sizeof typed - 1);
    return RXEXIT_HANDLED;
  }
  /* Other RXSIO subfunctions are declined, which leaves them to the interpreter's default
     handling. */
  return RXEXIT_NOT_HANDLED;
}

/* One request; prints its code's name, the variable, the flags and any value. */
static void request(const char *what, unsigned char code, const char *name, const char *value,
                    size_t capacity) {
  /* Holds fetched values, so capacity must not exceed 64. */
  char buffer[64];
  SHVBLOCK block;
  /* Zeroing also makes shvnext null, which ends the chain of requests after this one block. */
  memset(&block, 0, sizeof block);
  block.shvcode = code;
  MAKERXSTRING(block.shvname, name, strlen(name));
  block.shvnamelen = strlen(name);
  /* A value makes the block an input. With NULL the block offers buffer for an answer, and
     shvvaluelen tells the host how much fits. */
  if (value != NULL) {
    MAKERXSTRING(block.shvvalue, value, strlen(value));
  } else {
    MAKERXSTRING(block.shvvalue, buffer, capacity);
    block.shvvaluelen = capacity;
  }
  RexxVariablePool(&block);
  printf("  %s %s: flags %u", what, name, block.shvret);
  /* Without the flag test, a failed fetch could print the untouched buffer at its full capacity.
     RXSHV_TRUNC is not in the mask, so a value cut to fit is still shown. */
  if ((code == RXSHV_FETCH || code == RXSHV_SYFET || code == RXSHV_PRIV) &&
      (block.shvret & (RXSHV_NEWV | RXSHV_BADN | RXSHV_BADF)) == 0) {
    printf(", value '%.*s'", (int)block.shvvalue.strlength, block.shvvalue.strptr);
  }
  printf("\n");
}

static int by_name(const void *a, const void *b) {
  return strcmp((const char *)a, (const char *)b);
}

/* The embedder's own function: one request of each kind in the caller's variables. */
static size_t PoolRequests(const char *name, size_t argc, PRXSTRING argv, const char *queue,
                           PRXSTRING retstr) {
  /* Room for 16 names of up to 31 characters and a NUL. */
  char names[16][32];
  size_t count = 0;
  size_t i;
  (void)name;
  (void)argc;
  (void)argv;
  (void)queue;
  /* The order matters: the first SET creates FRESH and the second replaces its value, so the two
     can differ in RXSHV_NEWV. */
  request("SET", RXSHV_SET, "FRESH", "new value", 0);
  request("SET", RXSHV_SET, "FRESH", "again", 0);
  request("FETCH", RXSHV_FETCH, "FRESH", NULL, 64);
  /* The value is now "again", five characters, so a capacity of 3 exercises truncation. */
  request("FETCH", RXSHV_FETCH, "FRESH", NULL, 3);
  request("FETCH", RXSHV_FETCH, "UNSET", NULL, 64);
  request("SET", RXSHV_SET, "1BAD", "x", 0);
  /* RXSHV_SET is the direct form, which takes a name as it stands instead of folding its case; the
     lower-case name tests that. */
  request("SET", RXSHV_SET, "lower", "x", 0);
  /* The symbolic form resolves the tail through the caller's variables. The calling program has
     set i = 2, so stem.i means STEM.2, which the direct FETCH below reads to confirm it. */
  request("SYSET", RXSHV_SYSET, "stem.i", "by symbol", 0);
  request("SYFET", RXSHV_SYFET, "stem.i", NULL, 64);
  request("FETCH", RXSHV_FETCH, "STEM.2", NULL, 64);
  /* The mixed case is deliberate: a symbolic name is folded to capitals, so this drops the same
     STEM.2. */
  request("SYDRO", RXSHV_SYDRO, "Stem.I", NULL, 64);
  request("FETCH", RXSHV_FETCH, "STEM.2", NULL, 64);
  request("DROPV", RXSHV_DROPV, "FRESH", NULL, 64);
  request("PRIV", RXSHV_PRIV, "SOURCE", NULL, 64);
  request("PRIV", RXSHV_PRIV, "PARM", NULL, 64);
  request("PRIV", RXSHV_PRIV, "PARM.1", NULL, 64);
  request("PRIV", RXSHV_PRIV, "QUENAME", NULL, 64);
  /* An unknown private name and then an unknown request code show how the host reports each. */
  request("PRIV", RXSHV_PRIV, "NOSUCH", NULL, 64);
  request("code 99", 99, "X", NULL, 64);
  /* NEXTV until LVAR; the order is the host's, so the names are shown sorted. */
  for (;;) {
    SHVBLOCK block;
    char value[64];
    memset(&block, 0, sizeof block);
    block.shvcode = RXSHV_NEXTV;
    /* One byte of the row is held back for the NUL added after the call. */
    MAKERXSTRING(block.shvname, names[count], sizeof names[count] - 1);
    block.shvnamelen = sizeof names[count] - 1;
    MAKERXSTRING(block.shvvalue, value, sizeof value);
    block.shvvaluelen = sizeof value;
    /* RXSHV_LVAR means the walk is over and this block brought no variable, so the loop leaves
       before counting it. */
    if (RexxVariablePool(&block) & RXSHV_LVAR) break;
    names[count][block.shvname.strlength] = '\0';
    /* Stopping at 16 keeps names[count] inside the array on the next turn. */
    if (++count == sizeof names / sizeof names[0]) break;
  }
  qsort(names, count, sizeof names[0], by_name);
  printf("  NEXTV:");
  for (i = 0; i < count; ++i) printf(" %s", names[i]);
  printf("\n");
  /* The answer is written into the buffer the host supplied, with the length cut to the four bytes
     of "done". */
  MAKERXSTRING(*retstr, retstr->strptr, 4);
  memcpy(retstr->strptr, "done", 4);
  return 0;
}

/* RXINI sets a variable the program then sees; RXTER reads one the program left. */
static LONG start_and_end(LONG exit_number, LONG subfunction, PEXIT parameters) {
  SHVBLOCK block;
  char value[64];
  (void)subfunction;
  (void)parameters;
  memset(&block, 0, sizeof block);
  if (exit_number == RXINI) {
    /* The direct form needs the name in capitals, as the program's from_ini is stored under
       FROM_INI. */
    block.shvcode = RXSHV_SET;
    MAKERXSTRING(block.shvname, "FROM_INI", 8);
    MAKERXSTRING(block.shvvalue, "set at the start", 16);
  } else {
    block.shvcode = RXSHV_FETCH;
    MAKERXSTRING(block.shvname, "LEFT", 4);
    MAKERXSTRING(block.shvvalue, value, sizeof value);
    block.shvvaluelen = sizeof value;
  }
  RexxVariablePool(&block);
  if (exit_number == RXTER) {
    printf("termination: LEFT is '%.*s'\n", (int)block.shvvalue.strlength, block.shvvalue.strptr);
  }
  return RXEXIT_HANDLED;
}

/* Runs a program, from store when source is given, and prints RexxStart's answers. */
static void run(const char *title, const char *source, const char *file, long argc, PRXSTRING argv,
                long call_type, PRXSYSEXIT exits) {
  RXSTRING instore[2];
  RXSTRING result;
  /* Kept small on purpose: "42" fits, while a result over 8 bytes makes RexxStart allocate a
     block. */
  char buffer[8];
  SHORT return_code = -1;
  LONG answer;
  MAKERXSTRING(result, buffer, sizeof buffer);
  if (source != NULL) {
    MAKERXSTRING(instore[0], source, strlen(source));
    /* The empty second string says there is no tokenized image, so the program is read from its
       source text. */
    MAKERXSTRING(instore[1], NULL, 0);
  }
  printf("== %s\n", title);
  /* Flushing on both sides of the call keeps our buffered text in order with anything the
     interpreter writes by another route. */
  fflush(stdout);
  answer = RexxStart(argc, argv, file, source != NULL ? instore : NULL, NULL, call_type, exits,
                     &return_code, &result);
  fflush(stdout);
  printf("RexxStart %ld, return code %d, result ", (long)answer, return_code);
  if (answer != 0) {
    printf("(none)\n");
    return;
  }
  if (RXNULLSTRING(result)) {
    printf("none\n");
  } else {
    printf("'%.*s'%s\n", (int)result.strlength, result.strptr,
           result.strptr == buffer ? "" : " (allocated)");
    /* A changed pointer means RexxStart allocated the result, and the caller must then free it,
       after printing it. */
    if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  }
}

int main(int argc, char **argv) {
  /* With the arguments below, arg() is 3 and arg(2, 'o') is 1, because the second argument is
     omitted. The returned line also shows how the program was called and its name. */
  static const char package[] =
      "parse arg who, , last\n"
      "call RxFuncAdd 'Test1Function1', 'qalpik1', 'Test1Function1'\n"
      "r = Test1Function1('Test1Function1', who)\n"
      "parse source system how name\n"
      "return r test1function1.0 test1function1.1 arg() arg(2, 'o') last how name\n";
  static const char own[] =
      "i = 2; stem.2 = 'two'\n"
      "say 'from the start:' from_ini\n"
      "say PoolRequests(1, , 'three')\n"
      "pull line; say 'pulled:' line\n"
      "left = 'at the end'\n"
      "return 42\n";
  static const char faulty[] = "say 'before'\nx = 1 +\n";
  RXSTRING arguments[3];
  RXSYSEXIT exits[3];
  RXSYSEXIT unknown[2];
  if (argc != 2) {
    fprintf(stderr, "usage: embedding PROGRAM-FILE\n");
    return 2;
  }
  MAKERXSTRING(arguments[0], "embedder", 8);
  /* A null pointer marks an omitted argument, which differs from an empty string. */
  MAKERXSTRING(arguments[1], NULL, 0);
  MAKERXSTRING(arguments[2], "a longer last argument", 22);

  run("a package called from a program in store, as a function", package, "in-store", 3, arguments,
      RXFUNCTION, NULL);

  printf("RexxRegisterFunctionExe %u\n",
         (unsigned)RexxRegisterFunctionExe("PoolRequests", PoolRequests));
  /* The name differs from the first only in case, so the code shows whether the host takes the two
     as one. */
  printf("again, in capitals: %u\n",
         (unsigned)RexxRegisterFunctionExe("POOLREQUESTS", PoolRequests));
  printf("RexxRegisterExitExe %u\n", (unsigned)RexxRegisterExitExe("io", input_output, NULL));
  printf("another: %u\n", (unsigned)RexxRegisterExitExe("ends", start_and_end, NULL));
  printf("again: %u\n", (unsigned)RexxRegisterExitExe("io", input_output, NULL));
  exits[0].sysexit_name = (char *)"io";
  exits[0].sysexit_code = RXSIO;
  exits[1].sysexit_name = (char *)"ends";
  exits[1].sysexit_code = RXINI;
  /* RXENDLST ends the list; RexxStart is given no count of exits. */
  exits[2].sysexit_name = NULL;
  exits[2].sysexit_code = RXENDLST;
  run("the embedder's own function and its exits", own, "own", 0, NULL, RXCOMMAND, exits);
  /* The same handler now serves termination instead of the start, telling the two apart by
     exit_number. */
  exits[1].sysexit_code = RXTER;
  run("a program file with the termination exit", NULL, argv[1], 1, arguments, RXSUBROUTINE, exits);
  run("an error reported to the trace exit", faulty, "faulty", 0, NULL, RXCOMMAND, exits);

  unknown[0].sysexit_name = (char *)"nobody";
  unknown[0].sysexit_code = RXSIO;
  unknown[1].sysexit_name = NULL;
  unknown[1].sysexit_code = RXENDLST;
  run("an exit that is not registered", "return 1", "x", 0, NULL, RXCOMMAND, unknown);
  printf("RexxDeregisterExit %u\n", (unsigned)RexxDeregisterExit("io", NULL));
  printf("again: %u\n", (unsigned)RexxDeregisterExit("io", NULL));
  return 0;
}
