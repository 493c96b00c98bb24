#include "job/main_driver.h"

int main(int argc, char** argv) { return run_program(argc, argv); }
