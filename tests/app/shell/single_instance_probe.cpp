// A second start of the program, for the single-instance tests: claims the
// folder given first, prints "first" or "handed", then (as a first instance)
// holds the lock until killed.
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    pos::SingleInstance instance(args.takeFirst());
    const auto outcome = instance.claim(args, 8, 100);
    QTextStream(stdout) << (outcome == pos::SingleInstance::Outcome::first ? "first" : "handed") << Qt::endl;
    if (outcome == pos::SingleInstance::Outcome::handedOver)
        return 0;
    return app.exec();
}
