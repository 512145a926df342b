#!/bin/sh
# Lints built manual pages: no mandoc warning, no groff warning, and each
# page renders with man -l without a complaint.
#
# scdoc puts a paragraph macro after every heading and before some lists,
# which mandoc reports as "skipping paragraph macro"; the page reads the
# same either way, so only that report is let through.
status=0
for page in "$@"; do
  if [ ! -s "$page" ]; then
    echo "$page: missing or empty"
    status=1
    continue
  fi
  found=$(mandoc -T lint -W warning "$page" 2>&1 | grep -v 'skipping paragraph macro')
  if [ -n "$found" ]; then
    echo "$found"
    status=1
  fi
  found=$(groff -man -t -ww -z "$page" 2>&1)
  if [ -n "$found" ]; then
    echo "$page: groff: $found"
    status=1
  fi
  rendered=$(MANWIDTH=80 man -l "$page" 2>"$page.man-errors")
  if [ $? -ne 0 ] || [ -s "$page.man-errors" ] || ! echo "$rendered" | grep -q '^NAME'; then
    echo "$page: man -l cannot render it:"
    cat "$page.man-errors"
    status=1
  fi
  rm -f "$page.man-errors"
done
[ $status -eq 0 ] && echo "$# manual pages lint clean"
exit $status
