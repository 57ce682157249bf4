// agent_memory_bare: the floor of bench/agent-memory. Loads the shared libraries named on its command
// line (the ones the idle agent has mapped) and runs an empty Qt event loop, so its private memory is
// what those libraries cost a process that does nothing.
#include <dlfcn.h>

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!::dlopen(argv[i], RTLD_NOW | RTLD_GLOBAL))
            std::fprintf(stderr, "agent_memory_bare: %s: %s\n", argv[i], ::dlerror());
    QCoreApplication app(argc, argv);
    return app.exec();
}
