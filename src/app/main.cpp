#include <cstdio>

int main()
{
    std::puts("Orvane+: the windows are coming. Run the tests with the README's test command.");
    return 0;
}
