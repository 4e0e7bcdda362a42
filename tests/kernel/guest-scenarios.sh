#!/bin/bash
echo "RIG: scenarios start"
uname -a
