#include <cstdio>

int main() {
  std::puts("valmora: ainda sem janela");
  return 0;
}
