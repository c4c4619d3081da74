# Time per item of each operation against the number of items, from bench/scaling.csv.
# Usage: gnuplot -e "csv='bench/scaling.csv'; png='bench/scaling.png'" bench/plot.gp
if (!exists("csv")) csv = 'bench/scaling.csv'
if (!exists("png")) png = 'bench/scaling.png'
set terminal pngcairo size 900,560 font ",10"
set output png
set datafile separator ","
set logscale x
set logscale y
set xlabel "items"
set ylabel "microseconds per item"
set title "Quillory: cost per item as the number of items grows (log scales; flat lines = linear)"
set key outside right
set grid
ops = "collectitems renderplan applyfilter batchreplace marklines applyplan"
plot for [op in ops] "< grep '^".op.",' ".csv using 2:4 with linespoints lw 2 title op
