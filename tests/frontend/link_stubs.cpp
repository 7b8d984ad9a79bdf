// The test program links the front end library without the program's own start-up units;
// this stands in for the one of their functions the library refers to (weak, as other
// test files may supply the same stand-in).
__attribute__((weak)) void InitInputThread() {}
