// The game program: build/brandelkorum.
#include "app/ProgramEntry.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
