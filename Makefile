# make run  — set up (if needed), build and start the program
# make test — set up (if needed), build and run every suite; ends with "N passed, N failed"
# make install [PREFIX=/usr/local] [DESTDIR=…] — the program, its launcher, icons and AppStream file
BUILD := build
HOST_BUILD := $(BUILD)/host
STAMP := $(BUILD)/.setup-stamp
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local

.PHONY: all setup ui host build run test bench clean install

all: build

$(STAMP): scripts/setup package.json package-lock.json
	bash scripts/setup
	@mkdir -p $(BUILD) && touch $@

setup: $(STAMP)

ui: $(STAMP)
	npx vite build --logLevel warn
	node scripts/check-entry-size.mjs $(BUILD)/ui-dist

host: ui
	@test -f $(HOST_BUILD)/CMakeCache.txt || cmake -S . -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(HOST_BUILD) -j $(JOBS)

build: host

install: build
	cmake --install $(HOST_BUILD) --prefix $(PREFIX)

run: build
	./$(HOST_BUILD)/host/mira-bou

test: build
	bash scripts/test

# Benchmarks print ratios against baselines measured in the same run.
bench: build
	xvfb-run -a -s "-screen 0 1440x900x24" node bench/window.bench.mjs
	xvfb-run -a -s "-screen 0 1440x900x24" node bench/backup.bench.mjs
	xvfb-run -a -s "-screen 0 1440x900x24" node bench/lists.window.bench.mjs
	node bench/sql_bridge.mjs
	TZ=Europe/Paris MB_ROOT=$(CURDIR) npx vitest run --config bench/vitest.config.ts
	TZ=Europe/Paris MB_ROOT=$(CURDIR) xvfb-run -a -s "-screen 0 1440x900x24" npx playwright test --config bench/playwright.config.ts

clean:
	rm -rf $(BUILD)
