# Lumivor: `make run` starts the console, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

STRESS_SEEDS ?= 5000

.PHONY: all deps configure build run test test-devices sanitize-configure test-sanitize fuzz test-tsan bench stress clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Without a display the console runs on a virtual X server.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/bin/lumivor; \
	else echo "No display: starting on a virtual X server (xvfb-run)"; xvfb-run -a $(BUILD)/bin/lumivor; fi

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The real device backends in a small emulated guest against emulated devices
# (scripts/test-devices; ONLY="opendmx k8062" runs some of them).
test-devices: build
	@scripts/test-devices $(BUILD)

# The tree built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
# its own, every test run on it; the first report fails the run. clang: g++ 12
# computes a wrong object pointer for its vptr check on calls through pointers
# to member functions. The same build holds the fuzz targets.
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 30
# The whole-show round trip, a few executions a second, fuzzes longer.
FUZZ_SLOW_SECONDS ?= 120
CLANG = -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
SANITIZER_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp

sanitize-configure: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja $(CLANG) -DCMAKE_BUILD_TYPE=Debug \
		-DLUMIVOR_SANITIZE=address,undefined -DLUMIVOR_BENCH=OFF -DLUMIVOR_FUZZ=ON >/dev/null

# A checked session runs about 15 times slower: the random sessions play the
# first SANITIZE_STRESS_SEEDS of the plain run's seeds, and the yield sweep every
# SANITIZE_SWEEP_SHARE-th of its handler-action pairs, so CI stays within its time.
SANITIZE_STRESS_SEEDS ?= 100
SANITIZE_SWEEP_SHARE ?= 10

test-sanitize: sanitize-configure
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) LUMIVOR_STRESS_SEEDS=$(SANITIZE_STRESS_SEEDS) \
		LUMIVOR_SWEEP_SHARE=$(SANITIZE_SWEEP_SHARE) ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (the whole-show one FUZZ_SLOW_SECONDS), from its
# seed corpus in fuzz/corpus, JOBS at a time.
fuzz: sanitize-configure
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target fuzzers
	@$(SANITIZER_ENV) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_SLOW_SECONDS=$(FUZZ_SLOW_SECONDS) FUZZ_JOBS=$(JOBS) \
		scripts/fuzz $(SANITIZE_BUILD)

# The test programs that start threads (the USB-DMX library's writer, the
# timers' and the output's threads, the K8062 sender, the audio layer) on a
# ThreadSanitizer build of their own; only these programs are built. Accesses
# inside the libraries that are not built with it (Qt, ...) are not checked.
TSAN_BUILD ?= build-tsan
TSAN_TESTS = test_usbdmx test_platform test_output

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja $(CLANG) -DCMAKE_BUILD_TYPE=Debug \
		-DLUMIVOR_SANITIZE=thread -DLUMIVOR_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$(CURDIR)/scripts/tsan.supp \
		ctest --output-on-failure -j $(JOBS) --exclude-regex _NOT_BUILT

bench: build
	@$(BUILD)/bin/lumivor_bench

# Random operator sessions, many more than the test run plays (STRESS_SEEDS, LUMIVOR_STRESS_FIRST);
# then the yield sweep with every action at every yield of every handler (the test run
# delivers at the first two and last two yields of each place a handler yields from),
# one start state per test, JOBS at a time.
stress: build
	@LUMIVOR_STRESS_SEEDS=$(STRESS_SEEDS) QT_QPA_PLATFORM=offscreen $(BUILD)/bin/test_stress --gtest_filter='Stress.*'
	@cd $(BUILD) && LUMIVOR_SWEEP=every QT_QPA_PLATFORM=offscreen \
		ctest -R 'Sweep\.' -j $(JOBS) --timeout 14400 --output-on-failure

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)
