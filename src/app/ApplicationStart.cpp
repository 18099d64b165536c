/*
 * Hands the start to cli::startOnDisplay with the application type.
 */
#include "app/ApplicationStart.h"

#include "cli/DisplayStart.h"

std::unique_ptr<TApplication> startApplication(int &argc, char **argv)
{
    return cli::startOnDisplay<TApplication>(argc, argv);
}
