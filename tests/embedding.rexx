/* Run by tests/embedding.c from its file: an argument in, a variable for the end's exit. */
parse arg given
left = 'from the file'
return 'the file got' given
