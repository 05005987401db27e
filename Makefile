# Thin front end: the real build is CMake + Ninja in build/.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test bench interop fuzz kill-test package clean

deps:
	@bash scripts/install-deps

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@bash scripts/run-sample $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

bench: build
	cmake --build $(BUILD) --target qdx_bench qdx_bench_gen -j$(JOBS)
	$(BUILD)/bin/qdx_bench

# Long campaigns, not part of test: see fuzz/README.md.
fuzz:
	bash scripts/fuzz

kill-test: build
	bash scripts/kill-test

# LibreOffice opening our RTF and HTML exports (scripts/install-deps --interop brings it).
interop: build
	cmake --build $(BUILD) --target interop_tests -j$(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen bin/interop_tests

# The Debian package, checked with lintian (scripts/package).
package: build
	JOBS=$(JOBS) bash scripts/package $(BUILD)

clean:
	rm -rf $(BUILD)
