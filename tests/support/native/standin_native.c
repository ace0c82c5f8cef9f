/* A stand-in native library for the library loader's tests. */
int zstandin_answer(void) { return 42; }
