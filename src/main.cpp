#include "run.h"
#include "standardstreams.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    readyStandardStreams();
    QApplication app(argc, argv);
    return run();
}
