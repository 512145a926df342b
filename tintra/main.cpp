#include <cstdio>

#include "tintra/program.h"

int main(int argc, char** argv) {
  return tintra::RunTintra(argc, argv, stdout);
}
