// The tunelet program; everything it does lives in the cli library, where the tests can reach it.
#include "cli/app_main.hpp"

int main(int argc, char** argv) { return Quillmark::Tunelet::Cli::RunTunelet(argc, argv); }
