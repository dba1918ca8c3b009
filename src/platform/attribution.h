#pragma once
// The install-attribution SDK: conversion listener and events.
#include "sdk/trackers.h"
