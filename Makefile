# The two commands of the README, and a few helpers.
.PHONY: all deps test run bench package format clean

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RELEASE_DIR := build/release

all: test

deps:
	@scripts/install-deps

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVRA_SANITIZE=ON -DOVRA_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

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
	$(RELEASE_DIR)/bench/bench_e2e

# A Debian package of the release build: build/release/ovra-queue-manager_*.deb
package: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(RELEASE_DIR) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
