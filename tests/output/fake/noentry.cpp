// A library that loads but has no FerrantCommand.
extern "C" __attribute__((visibility("default"))) int NotTheEntry() {
    return 0;
}
