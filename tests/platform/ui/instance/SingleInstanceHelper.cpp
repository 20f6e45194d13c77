// A start guarded like the converter's: "helper FOLDER" takes the lock in
// FOLDER and then serves, printing "first" and one "raised" per request, until
// it is killed; when another process holds the lock it asks it to raise,
// prints "raised" or "unanswered" and ends with 0.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "platform/ui/SingleInstance.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    tessaro::TSingleInstance instance("Zuli_OrvantaPro", argv[1]);
    switch (instance.Start(argc > 2 ? std::stoi(argv[2]) : 3000)) {
    case tessaro::TInstanceStart::isRaised:
        std::puts("raised");
        return 0;
    case tessaro::TInstanceStart::isUnanswered:
        std::puts("unanswered");
        return 0;
    case tessaro::TInstanceStart::isFirst:
        break;
    }
    QCoreApplication app(argc, argv);
    instance.OnRaise = [] {
        std::puts("raised");
        std::fflush(stdout);
    };
    instance.Serve();
    std::puts(instance.HoldsLock() ? "first" : "unguarded");
    std::fflush(stdout);
    return app.exec();
}
