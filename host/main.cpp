/*
 * Hands the command line to mb::run and exits with its result.
 */
#include "app.hpp"

int main(int argc, char** argv) { return mb::run(argc, argv); }
