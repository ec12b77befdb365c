// A program that only exits: what starting any program of this build costs.
int main() { return 0; }
