/*
 * Hands the command line to run_export and returns its result.
 */
#include "export/export_driver.h"

int main(int argc, char** argv) { return run_export(argc, argv); }
