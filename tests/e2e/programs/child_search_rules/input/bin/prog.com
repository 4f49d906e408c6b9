#!/bin/sh
echo "bin/prog.com: $*"
