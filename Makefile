# make run   set up if needed, build, and start the program under Wine
# make test  set up if needed, build, and run every test on a virtual display
BUILD ?= build

.PHONY: all setup build run test clean

all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	bash tools/with-display.sh $(BUILD) cmake --build $(BUILD) -j$$(nproc)

run: build
	bash tools/run-demo.sh $(BUILD)

test: setup
	bash tools/run-tests.sh $(BUILD)

clean:
	rm -rf $(BUILD)
