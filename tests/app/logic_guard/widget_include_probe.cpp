// Compiled with app_logic's include path: must fail to compile.
#include <QPushButton>

int probe() { return sizeof(QPushButton); }
