# The two commands of the README. Both install what is missing, configure and build in build/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: test run setup configure build

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j$(JOBS)

run: setup configure
	cmake --build $(BUILD_DIR) --target Orvenna OrvennaAgent orvenna-mcp
	./$(BUILD_DIR)/bin/Orvenna

setup:
	./scripts/setup

configure: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)
