# Lumivor: `make run` starts the console, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-devices bench clean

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

bench: build
	@$(BUILD)/bin/lumivor_bench

clean:
	rm -rf $(BUILD)
