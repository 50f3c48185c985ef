// SPDX-License-Identifier: AGPL-3.0-or-later
// The host program: starts the App library's reader, which owns the process, the application
// object and the one main window. It reads no arguments of its own (Qt's own options, such as
// -platform, still reach Qt).
#include "main.h"

int main(int argc, char *argv[])
{
    return sorin::runReader(argc, argv);
}
