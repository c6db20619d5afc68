/*
 * Runs the task tool's main while a program Startup object lives.
 */
#include "task/task.hpp"
#include "lib/src/program.hpp"

int main(int argc, char** argv)
{
    DeployerClient::Program::Startup startup(argc, argv);
    return DeployerClient::Task::main(argc, argv);
}
