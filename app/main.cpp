// The program's entry (app/shell/entry_point.h).
#include "app/shell/entry_point.h"

int main(int argc, char** argv) {
  return TarvelMain(argc, argv);
}
