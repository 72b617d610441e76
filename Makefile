# make run    set up if needed, build, and start the program under Wine
# make test   set up if needed, build, and run every test on a virtual display
#             (ARGS passes ctest arguments, e.g. make test ARGS='-R Timer')
# make bench  build and run the benchmarks; figures in build/bench/results.txt
# make soak   build and run the long stress and soak checks
BUILD ?= build
ARGS ?=

.PHONY: all setup build run test bench soak clean

all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	bash tools/with-display.sh $(BUILD) cmake --build $(BUILD) -j$$(nproc)

run: build
	bash tools/run-demo.sh $(BUILD)

test: setup
	bash tools/run-tests.sh $(BUILD) -LE '^(bench|soak)$$' $(ARGS)

bench: setup
	bash tools/run-bench.sh $(BUILD) $(ARGS)

soak: setup
	bash tools/run-tests.sh $(BUILD) -L '^soak$$' -V $(ARGS)

clean:
	rm -rf $(BUILD)
