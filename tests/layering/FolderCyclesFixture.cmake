# Runs the folder-cycle check on a small tree with two cycles, an include against the application's
# folder order, a view that includes a service, pool work started beside the worker helper (directly,
# on a pool of its own, with no owner and no token, a parallel map, threads of their own) and a
# change observed and one posted by name beside the store's translator, tinted symbols kept by a
# label and an icon and agent operations named by their text beside the protocol's table, and passes
# only when the check fails and names them all, with the includes and the lines behind them.
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${FIXTURE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with cycles")
endif()
foreach(expected
    "cycle between folders: Shared/Catalog, Shared/Model/Records\n"
    "Shared/Catalog/Row.h includes \"Model/Records/Record.h\"\n"
    "Shared/Model/Records/Record.h includes \"Catalog/Row.h\"\n"
    "cycle between folders: app, app/Models, app/Views\n"
    "app/Models/List.h includes \"app/Shell.h\"\n"
    "upward include in app: app/Services -> app/Views: app/Services/Loader.h includes \"app/Views/Window.h\"\n"
    "view includes a service: app/Views -> Shared/Services/Fetch: app/Views/Card.cpp includes \"Services/Fetch/Fetcher.h\"\n"
    "pool work started outside the worker helper: agent/Poller.cpp:6\n"
    "pool work started outside the worker helper: agent/Pools.cpp:12\n"
    "a pool of its own, not the worker helper's WorkerPool: agent/Pools.cpp:3\n"
    "a pool of its own, not the worker helper's WorkerPool: agent/Pools.cpp:6\n"
    "pool work with no owner and no token, not through the worker helper: agent/Pools.cpp:10\n"
    "pool work with no owner and no token, not through the worker helper: agent/Pools.cpp:11\n"
    "a thread of its own, not the worker helper's: agent/Threads.cpp:7\n"
    "a thread of its own, not the worker helper's: agent/Threads.cpp:8\n"
    "a thread of its own, not the worker helper's: agent/Threads.cpp:9\n"
    "a thread of its own, not the worker helper's: agent/Threads.cpp:10\n"
    "a change observed by name, not by its typed signal: agent/Watcher.cpp:6\n"
    "a change posted by name, not announced by its typed signal: agent/Poster.cpp:6\n"
    "a tinted symbol that keeps its first colour: app/Views/Badge.cpp:8\n"
    "a tinted symbol that keeps its first colour: app/Views/Badge.cpp:9\n"
    "an agent operation named by its text, not made from its row: mcp/AgentCalls.cpp:6\n"
    "an agent operation named by its text, not made from its row: mcp/AgentCalls.cpp:7\n"
    "an agent operation named by its text, not made from its row: mcp/AgentCalls.cpp:9\n"
    "an agent operation named by its text, not made from its row: mcp/AgentCalls.cpp:10\n")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the check's output: ${expected}")
  endif()
endforeach()
foreach(unexpected "Services/Store" "utils" "Catalog/Table.h" "Poller.cpp:1\n" "Poller.cpp:2\n" "Watcher.cpp:1\n"
        "Poster.cpp:1\n" "DataStoreChanges.cpp" "Badge.cpp:2\n" "Badge.cpp:11\n" "Badge.cpp:12\n" "Badge.cpp:13\n"
        "AgentCalls.cpp:2\n" "AgentCalls.cpp:11\n" "AgentCalls.cpp:12\n" "AgentProtocol.h"
        "Pools.cpp:2\n" "Pools.cpp:13\n" "Pools.cpp:14\n" "WorkerPool.h"
        "Threads.cpp:1\n" "Threads.cpp:11\n" "Threads.cpp:12\n" "Logger.cpp")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a folder outside every cycle is listed: ${unexpected}")
  endif()
endforeach()
