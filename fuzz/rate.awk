# The figures of one libFuzzer run from its -print_final_stats=1 lines:
# inputs run, the whole run's average rate, and new inputs kept.
/stat::number_of_executed_units/ { inputs = $2 }
/stat::average_exec_per_sec/ { rate = $2 }
/stat::new_units_added/ { added = $2 }
END { printf "%d inputs, %d per second, %d new\n", inputs, rate, added }
