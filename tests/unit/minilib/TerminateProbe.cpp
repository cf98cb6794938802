// Throws an exception nothing catches: the program's terminate handler must still say
// what was thrown and why.
#include <stdexcept>

int main() { throw std::runtime_error("list server unreachable"); }
