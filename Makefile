# Kestrava: `make run` builds and starts the program, `make test` builds and runs every test.
# Both install the Debian packages the build needs first (scripts/install-deps.sh).
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GENERATOR ?= Ninja

.PHONY: all deps configure build run test bench clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DKESTRAVA_CHECK_JOBS=$(JOBS)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(BUILD_DIR)/bin/kestrava

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

bench: build
	@# Every bench runs, each printing its goals as PASS or FAIL; the target fails when one did.
	@# What a trader waits for, as a trader meets it: the real program, started fresh under an X
	@# server of the bench's own (Xvfb), through real clicks and keys.
	@status=0; \
	$(BUILD_DIR)/bin/trader_path_bench || status=1; \
	$(BUILD_DIR)/bin/chain_load_bench || status=1; \
	$(BUILD_DIR)/bin/journal_bench || status=1; \
	$(BUILD_DIR)/bin/chain_bench || status=1; \
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/refresh_bench || status=1; \
	if [ $$status -ne 0 ]; then echo "make bench: a goal FAILED (above)"; fi; \
	exit $$status

clean:
	rm -rf $(BUILD_DIR)
