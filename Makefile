# make run  — set up (if needed), build and start the program
# make test — set up (if needed), build and run every suite; ends with "N passed, N failed"
BUILD := build
HOST_BUILD := $(BUILD)/host
STAMP := $(BUILD)/.setup-stamp
JOBS ?= $(shell nproc)

.PHONY: all setup ui host build run test clean

all: build

$(STAMP): scripts/setup package.json package-lock.json
	bash scripts/setup
	@mkdir -p $(BUILD) && touch $@

setup: $(STAMP)

ui: $(STAMP)
	npx vite build --logLevel warn

host: ui
	@test -f $(HOST_BUILD)/CMakeCache.txt || cmake -S . -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(HOST_BUILD) -j $(JOBS)

build: host

run: build
	./$(HOST_BUILD)/host/mira-bou

test: build
	bash scripts/test

clean:
	rm -rf $(BUILD)
