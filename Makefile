# The two commands of the README, and a few helpers.
.PHONY: all deps test test-clang fuzz run bench package format clean

JOBS ?= $(shell nproc)
TEST_DIR := build/test
CLANG_TEST_DIR := build/test-clang
FUZZ_DIR := build/fuzz
RELEASE_DIR := build/release
# How long `make fuzz` runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 60

all: test

deps:
	@scripts/install-deps

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVRA_SANITIZE=ON -DOVRA_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The same tests built with Clang, whose sanitizers also check every float-to-integer
# conversion; the fuzz targets are libFuzzer programs here, and ctest runs each for a few
# seconds over its corpus.
test-clang: deps
	cmake -S . -B $(CLANG_TEST_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
		-DOVRA_SANITIZE=ON -DOVRA_WERROR=ON -DOVRA_FUZZ=ON
	cmake --build $(CLANG_TEST_DIR) -j $(JOBS)
	cd $(CLANG_TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target in turn for FUZZ_SECONDS each. What they find lands in
# $(FUZZ_DIR)/fuzz/work/<target>/, with the inputs they grew, which the next run goes on from.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DOVRA_SANITIZE=ON -DOVRA_WERROR=ON -DOVRA_FUZZ=ON -DOVRA_TESTS=OFF \
		-DOVRA_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target run-fuzzers

run: deps
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it from a desktop session" >&2; exit 1; fi
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ovra-queue-manager ovra-manager-sim
	scripts/run-demo $(RELEASE_DIR)

bench: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_BENCH=ON -DOVRA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	$(RELEASE_DIR)/bench/bench_load
	$(RELEASE_DIR)/bench/bench_rebuild
	$(RELEASE_DIR)/bench/bench_details
	$(RELEASE_DIR)/bench/bench_logs
	$(RELEASE_DIR)/bench/bench_log_find
	$(RELEASE_DIR)/bench/bench_e2e
	$(RELEASE_DIR)/bench/bench_jobs
	$(RELEASE_DIR)/bench/bench_progress
	$(RELEASE_DIR)/bench/bench_idle
	$(RELEASE_DIR)/bench/bench_sim

# A Debian package of the release build: build/release/ovra-queue-manager_*.deb
package: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(RELEASE_DIR) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
