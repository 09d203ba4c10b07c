# Compares an interpreter's output of host-check.rexx (second file) with the expected one
# (first file), build stamps masked, and reports each difference with what it says about
# the host. Line numbers are those of the interpreter's output. An expected line "VARIANT
# name" stands for whichever reading of a sound host the program saw ("VARIANT name: what");
# each is reported as information with what it means. Exits 0 when they match, 1 otherwise.

function masked(line) {
  sub(/ built [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/,
      " built Mmm dd yyyy hh:mm:ss", line)
  return line
}

function module_of(line) {
  return match(line, /qalpik[12]/) ? substr(line, RSTART, RLENGTH) : ""
}

# What a pair of differing lines says about the host.
function meaning(want, seen) {
  if (seen ~ /^FAIL /) return "the program's own check failed: " substr(seen, 6)
  if (want ~ /^VARIANT / && seen ~ /^VARIANT /) return "not a reading a sound host takes"
  if (want ~ /\((static|global)\):/ && seen ~ /\((static|global)\):/ &&
      module_of(want) != module_of(seen))
    return "the other package's " (want ~ /\(global\)/ ? "global_show_parameter" : "static_show_parameter") \
           " answered: the host's loader mixes the two modules' symbols"
  if (seen ~ /Error setting variable for Arg/)
    return "the host refused a stem variable: RexxVariablePool answered more than 1 to a SET"
  if (seen ~ /Error setting stem index/)
    return "the host refused NAME.0: RexxVariablePool answered more than 1 to its SET"
  if (want ~ /: Arg: [0-9]+ <>$/ && seen ~ /: Arg: [0-9]+ <.+>$/)
    return "an empty or omitted argument arrived with characters"
  if (want ~ /: Arg: / && seen ~ /: Arg: /)
    return "an argument's text reached the package changed"
  if (want ~ /No parameters passed/ && seen ~ /Mismatch/)
    return "the package received arguments where the program passed none"
  if (want ~ /Mismatch/ && seen ~ /No parameters passed/)
    return "the package received no arguments where the program passed some"
  if (want ~ / built /)
    return "LoadFuncs did not print its build line here"
  if (want ~ /^[0-9]+ passed, [0-9]+ failed$/)
    return "the program's own count of its checks"
  return "the line differs"
}

# What each reading a sound host may take means.
function variant_meaning(seen) {
  if (seen == "omitted-argument: stored empty")
    return "the host stores a SET whose value pointer is null as the empty string"
  if (seen == "omitted-argument: left unset")
    return "the host reads a SET whose value pointer is null as no value: the variable is left uninitialised, an earlier value dropped"
  if (seen == "missing-routine: refused at registration")
    return "RXFUNCADD looks for the module and the entry point at once: it answers 40 or 50 and registers nothing"
  if (seen == "missing-routine: refused at the first call")
    return "RXFUNCADD registers the name with 0; the module and the entry point are looked for at the first call, which fails"
  return ""
}

# An expected line matches the seen one; a VARIANT line matches any reading it names.
function matches(want, seen) {
  if (want == seen) return 1
  return want ~ /^VARIANT [a-z-]+$/ && index(seen, want ": ") == 1 &&
         variant_meaning(substr(seen, 9)) != ""
}

function report(number, want, seen, why) {
  printf "line %d: expected \"%s\"\n", number, want
  printf "         seen     \"%s\"\n", seen
  printf "         %s\n", why
  differences++
}

FNR == NR { want[++wanted] = masked($0); next }
{ seen[++got] = masked($0) }

END {
  i = 1; j = 1
  while (i <= wanted || j <= got) {
    if (i <= wanted && j <= got && matches(want[i], seen[j])) {
      if (want[i] != seen[j]) variants[++variant_count] = substr(seen[j], 9)
      i++; j++; continue
    }
    if (j > got) {
      printf "line %d: expected \"%s\"\n         the output ended early: the interpreter stopped before it\n", j, want[i]
      differences++
      break
    }
    if (i > wanted) {
      printf "line %d: unexpected \"%s\"\n         the output goes on past its end\n", j, seen[j]
      differences++
      j++
      continue
    }
    # A line the packages printed besides the expected ones, or one they did not print.
    extra = 0
    for (k = j + 1; k <= got && k <= j + 5; k++) if (matches(want[i], seen[k])) { extra = k - j; break }
    missing = 0
    for (k = i + 1; k <= wanted && k <= i + 5; k++) if (matches(want[k], seen[j])) { missing = k - i; break }
    if (extra > 0 && (missing == 0 || extra <= missing)) {
      for (k = 0; k < extra; k++) {
        printf "line %d: unexpected \"%s\"\n         %s\n", j + k, seen[j + k], meaning("", seen[j + k])
        differences++
      }
      j += extra
    } else if (missing > 0) {
      for (k = 0; k < missing; k++) {
        printf "line %d: expected \"%s\"\n         not printed\n", j, want[i + k]
        differences++
      }
      i += missing
    } else {
      report(j, want[i], seen[j], meaning(want[i], seen[j]))
      i++; j++
    }
  }
  for (k = 1; k <= variant_count; k++)
    printf "check-host: host variant %s\n             %s\n", variants[k], variant_meaning(variants[k])
  exit differences > 0
}
