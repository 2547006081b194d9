Dim d : d = DateSerial(2024, 2, 29)
WScript.Echo d, Year(d), Month(d), Day(d), Weekday(d)
WScript.Echo DateAdd("m", 1, #1/31/2024#)
WScript.Echo DateAdd("d", 1, d), DateDiff("d", #1/1/2024#, #3/1/2024#)
WScript.Echo TimeSerial(13, 5, 9), Hour(#3:04:05 PM#), Minute(#3:04:05 PM#), Second(#3:04:05 PM#)
WScript.Echo #1/2/2000 6:30:00 AM#
WScript.Echo CDate("2/3/2001") + 1, MonthName(2), WeekdayName(1)
WScript.Echo DateDiff("yyyy", #12/31/2020#, #1/1/2021#)
