# The two commands for a fresh machine: "make demo" and "make test". Both install the
# Debian packages they lack (see scripts/install-deps), configure build/ and build it;
# demo then runs examples/demo.rexx through ombrix, test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo test build configure clean

all: build

# DEPS names the set of Debian packages scripts/install-deps installs first.
configure:
	scripts/install-deps $(or $(DEPS),build)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target qalpik1 qalpik2 ombrix_command >/dev/null
	$(BUILD)/bin/ombrix examples/demo.rexx

test: DEPS = test
test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
