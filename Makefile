# The README's commands. Each installs what is missing, configures and builds, then runs its tests.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI and a first build want the tests, not a debugger: line tables are enough for stack traces and
# the full debug information costs a good part of the compile and link time. Override for debugging:
# make test DEBUG_INFO=full
DEBUG_INFO ?= lines

CTEST = QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j$(JOBS)
# Leaks are reported by the tests' own checks; LeakSanitizer's scan at exit sees the one-time
# allocations of Qt, fontconfig and D-Bus as leaks, so it stays off. UB halts at the first finding.
# strict_string_checks stays off: with it, libxkbcommon-x11's strndup of a counted X reply (the
# agent's tray under a display) reads as an overflow inside the system library.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: test test-asan run setup configure build configure-asan build-asan

test: build
	cd $(BUILD_DIR) && $(CTEST)

test-asan: build-asan
	cd $(ASAN_BUILD_DIR) && $(SANITIZER_ENV) $(CTEST)

run: setup configure
	cmake --build $(BUILD_DIR) --target Orvenna OrvennaAgent orvenna-mcp
	./$(BUILD_DIR)/bin/Orvenna

setup:
	./scripts/setup

configure: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVENNA_DEBUG_INFO=$(DEBUG_INFO)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

configure-asan: setup
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVENNA_SANITIZE=ON \
	  -DORVENNA_DEBUG_INFO=lines

build-asan: configure-asan
	cmake --build $(ASAN_BUILD_DIR) -j$(JOBS)
