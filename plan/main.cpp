#include "lib/src/program.hpp"
#include "lib/src/standard_output.hpp"
#include "plan/picture.hpp"
#include "plan/plan.hpp"

#include <iostream>

int main(int argc, char** argv)
{
    DeployerClient::Program::Startup startup(argc, argv);
    // The picture needs neither the command line nor the configuration nor the service.
    if (DeployerClient::Plan::picture_requested(argc, argv)) {
        DeployerClient::Plan::print_picture(std::cout);
        return DeployerClient::finishStandardOutput(0);
    }
    return DeployerClient::Plan::main(argc, argv);
}
