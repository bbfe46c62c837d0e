// The remover: deletes an installation recorded in "Rovelt.ini" beside it, then itself.
#include "remover/remover_window.h"

int main(int argc, char** argv) { return remover::remover_main(argc, argv); }
