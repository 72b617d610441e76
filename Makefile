# make run    set up if needed, build the program and its media, and start it
#             under Wine on your display (headless: a screenshot, then it ends)
# make build  set up if needed and build everything, tests included
# make test   set up if needed, build, and run every test on a virtual display
#             (ARGS passes ctest arguments, e.g. make test ARGS='-R Timer')
# make bench  build and run the benchmarks; figures in build/bench/results.txt
# make soak   build and run the long stress and soak checks
# make dist   build the release zip for Windows users:
#             build/dist/parallax-teapot-VERSION-win64.zip
# make fuzz   build the native fuzz targets and run each for FUZZ_SECONDS
#             (default 120) on all cores; findings go to their regressions/
BUILD ?= build
ARGS ?=
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 120

.PHONY: all setup configure build run test bench soak dist fuzz clean

all: build

setup:
	@bash tools/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

build: configure
	bash tools/with-display.sh $(BUILD) cmake --build $(BUILD) -j$(JOBS)

run: configure
	bash tools/with-display.sh $(BUILD) cmake --build $(BUILD) -j$(JOBS) --target parallax
	bash tools/run-demo.sh $(BUILD)

test: setup
	bash tools/run-tests.sh $(BUILD) -LE '^(bench|soak)$$' $(ARGS)

bench: setup
	bash tools/run-bench.sh $(BUILD) $(ARGS)

soak: setup
	bash tools/run-tests.sh $(BUILD) -L '^soak$$' -V $(ARGS)

dist: setup
	JOBS=$(JOBS) bash tools/make-dist.sh $(BUILD)

fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/run-fuzz.sh $(BUILD)

clean:
	rm -rf $(BUILD)
