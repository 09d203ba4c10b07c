# The two commands for a fresh machine: "make demo" and "make test". Both install the
# Debian packages they lack (see scripts/install-deps), configure build/ and build it;
# demo then runs examples/demo.rexx through ombrix, test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo test build clean

all: build

build:
	scripts/install-deps build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo:
	scripts/install-deps build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target qalpik1 qalpik2 ombrix_command >/dev/null
	$(BUILD)/bin/ombrix examples/demo.rexx

test:
	scripts/install-deps test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
