#include "cli/CommandLine.h"
#include "import/LocalPath.h"

#include <QCoreApplication>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // An extraction's workers grow their rows as they read them. Each time
    // the C library maps, unmaps or extends memory for that, it changes the
    // process's memory map, and every other thread's page faults wait for
    // it: blocks up to 32 MB come from the heaps, which grow 8 MB at a time
    // (memory the system gives only as it is touched). A process that ends
    // soon loses nothing by keeping what it frees.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 8 << 20);
#endif
    QCoreApplication app(argc, argv);
    // The same name as the viewer, so that both find the same store.
    QCoreApplication::setApplicationName(QStringLiteral("hmr"));
    // The arguments as given, bytes that are not UTF-8 included, so that a
    // file named in another encoding is opened by its own name.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(hmr::LocalPathFromBytes(argv[i]));
    return hmr::cli::RunCli(arguments);
}
