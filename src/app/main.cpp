#include "app/run.h"

int main(int argc, char** argv) {
  return ostrabel::Main(argc, argv);
}
