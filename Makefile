# The two commands for a fresh machine: "make demo" and "make test". Both install the
# Debian packages they lack (see scripts/install-deps), configure build/ and build it;
# demo then runs examples/demo.rexx through ombrix, test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
SHELL := bash

.PHONY: all demo test build configure clean

all: build

# DEPS names the set of Debian packages scripts/install-deps installs first.
configure:
	scripts/install-deps $(or $(DEPS),build)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_RULE_MESSAGES=$(or $(RULE_MESSAGES),ON) \
	  >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target qalpik1 qalpik2 ombrix_command >/dev/null
	$(BUILD)/bin/ombrix examples/demo.rexx

# Quiet where all goes well, so that the last screen tells the story: the build shows only
# its warnings and errors, the tests only their failures, in full, and the summary
# (every test's line is in $(BUILD)/Testing/Temporary/LastTest.log).
test: DEPS = test
test: RULE_MESSAGES = OFF
test: configure
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory -s
	@set -o pipefail; ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure | \
	  grep -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$$'

clean:
	rm -rf $(BUILD)
