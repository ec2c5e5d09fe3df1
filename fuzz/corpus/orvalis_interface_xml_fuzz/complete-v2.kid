<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Interface>
<!-- Version-2 layout with every section: a process controller with ramp/soak and rate programs. -->
<Interface version="2">
  <Identification>
    <Version>7</Version>
    <DeviceIdentification>
      <DeviceIdentifier>1500</DeviceIdentifier>
      <DeviceFirmwareVersion>212</DeviceFirmwareVersion>
      <DeviceHardwareVersion>2</DeviceHardwareVersion>
      <DeviceVersion>1</DeviceVersion>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <Description>Process input</Description>
        <ExpandedName>Input</ExpandedName>
        <UniqueIdentifier>CAT_INPUT</UniqueIdentifier>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <AfterModules>1</AfterModules>
            <HideMnemonic>true</HideMnemonic>
            <RegDisplayable>HR_IN_ENABLE</RegDisplayable>
            <CustomInfo>
              <R>HR_IN_STATUS</R>
              <R>HR_IN_VALUE</R>
            </CustomInfo>
            <Protected><Expression>HR_LOCK = 1</Expression></Protected>
            <Description>Input type and range</Description>
            <ExpandedName>Input</ExpandedName>
            <UniqueIdentifier>SCR_INPUT</UniqueIdentifier>
          </ScreenInformation>
          <Registers>
            <R>HR_IN_TYPE</R>
            <R>HR_IN_DPPO</R>
            <R>HR_IN_LOW</R>
            <R>HR_IN_HIGH</R>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <Description>MQTT publishing</Description>
        <ExpandedName>MQTT</ExpandedName>
        <UniqueIdentifier>CAT_MQTT</UniqueIdentifier>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <Description>Published channels</Description>
            <ExpandedName>Channels</ExpandedName>
            <UniqueIdentifier>SCR_MQTT</UniqueIdentifier>
          </ScreenInformation>
          <CustomProperties>
            <CustomScreenType>MQTTCHANNELS</CustomScreenType>
            <MaxNumChannels>16</MaxNumChannels>
            <BottomActionButton>True</BottomActionButton>
            <DeleteButton>1</DeleteButton>
            <WritingInfo>false</WritingInfo>
            <NumChannels>HR_MQTT_NUM_CH</NumChannels>
            <MQTTVarTags>HR_MQTT_TAG</MQTTVarTags>
            <MQTTVarCtrl>HR_MQTT_CTRL</MQTTVarCtrl>
            <MQTTVarScr>HR_MQTT_SRC</MQTTVarScr>
            <MQTTVarFormatIn>HR_MQTT_FIN</MQTTVarFormatIn>
            <MQTTVarFormatOut>HR_MQTT_FOUT</MQTTVarFormatOut>
            <MQTTVarDppoOut>true</MQTTVarDppoOut>
            <Sources>
              <Source>
                <Tag>Process value</Tag>
                <Registers><R>HR_IN_VALUE</R></Registers>
              </Source>
              <Source>
                <Tag>Set point</Tag>
                <Registers><R>HR_SP</R><R>HR_SP_REMOTE</R></Registers>
              </Source>
            </Sources>
          </CustomProperties>
          <Registers>
            <R>HR_MQTT_NUM_CH</R>
          </Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order>
    <C>CAT_MQTT</C>
    <C>CAT_INPUT</C>
  </Order>
  <Monitoring>
    <RefreshInterval>1000</RefreshInterval>
    <RegisterDecimalPlaces>HR_IN_DPPO</RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><R>HR_STATUS</R><R>HR_ERRORS</R></Registers></DiagnosticInfo>
    <Chart>
      <Registers><R>HR_IN_VALUE</R><R>HR_SP</R><R>HR_OUT1</R></Registers>
      <Units><U>HR_UNIT</U><U>HR_UNIT</U><U>%</U></Units>
    </Chart>
    <ListStatus>
      <Lamp>
        <Name>Alarm 1</Name>
        <Representation>1</Representation>
        <LedColor>3</LedColor>
        <Registers><R>HR_AL1_STATE</R></Registers>
      </Lamp>
    </ListStatus>
    <ListAdvancedStatus>
      <Lamp>
        <Name>Sensor break</Name>
        <Representation>2</Representation>
        <LedColor>$10</LedColor>
        <Registers><R>HR_STATUS</R><R>HR_ERRORS</R></Registers>
      </Lamp>
    </ListAdvancedStatus>
  </Monitoring>
  <PAS>
    <PA>
      <Information>
        <HardwareTypeValue>0</HardwareTypeValue>
        <HardwareTypeAddress>HR_HW_TYPE</HardwareTypeAddress>
        <Descriptionfull>Relay output, 100-240 V supply</Descriptionfull>
        <Description>Relay</Description>
        <Identification>PA-R</Identification>
      </Information>
      <HiddenRegisters><R>HR_OUT_ANALOG</R></HiddenRegisters>
      <Screens><S>SCR_INPUT</S></Screens>
    </PA>
  </PAS>
  <ModelConversion>
    <Target>
      <Information>
        <DeviceIdentifier>1600</DeviceIdentifier>
        <HardwareTypeValue>1</HardwareTypeValue>
        <HardwareTypeAddress>HR_HW_TYPE</HardwareTypeAddress>
        <Descriptionfull>Larger controller with two loops</Descriptionfull>
        <Description>Two loops</Description>
        <Identification>Q60</Identification>
      </Information>
      <HiddenRegisters/>
      <Screens/>
    </Target>
  </ModelConversion>
  <RAS>
    <TotalPrograms>2</TotalPrograms>
    <SegmentsByProgram>3</SegmentsByProgram>
    <TimeBase>HR_RAS_TIMEBASE</TimeBase>
    <TimeFormat>HOUR</TimeFormat>
    <Program>
      <StartSP>HR_P1_START</StartSP>
      <NextProgram>HR_P1_NEXT</NextProgram>
      <Segment><Time>HR_P1_T1</Time><SP>HR_P1_SP1</SP><Event>HR_P1_E1</Event></Segment>
      <Segment><Time>HR_P1_T2</Time><SP>HR_P1_SP2</SP><Event>HR_P1_E2</Event></Segment>
      <Segment><Time>HR_P1_T3</Time><SP>HR_P1_SP3</SP><Event>HR_P1_E3</Event></Segment>
    </Program>
    <Program>
      <StartSP>HR_P2_START</StartSP>
      <NextProgram>HR_P2_NEXT</NextProgram>
      <Segment><Time>HR_P2_T1</Time><SP>HR_P2_SP1</SP><Event>HR_P2_E1</Event></Segment>
      <Segment><Time>HR_P2_T2</Time><SP>HR_P2_SP2</SP><Event>HR_P2_E2</Event></Segment>
      <Segment><Time>HR_P2_T3</Time><SP>HR_P2_SP3</SP><Event>HR_P2_E3</Event></Segment>
    </Program>
  </RAS>
  <RTS>
    <TotalPrograms>1</TotalPrograms>
    <SegmentsByProgram>2</SegmentsByProgram>
    <TimeBase>HR_RTS_TIMEBASE</TimeBase>
    <Program>
      <StartSP>HR_R1_START</StartSP>
      <NextProgram>HR_R1_NEXT</NextProgram>
      <Segment>
        <Time>HR_R1_T1</Time><SP>HR_R1_SP1</SP><Event>HR_R1_E1</Event><Rate>HR_R1_RATE1</Rate>
        <PreviousTime>HR_R1_T0</PreviousTime><RegApplySetValueList>HR_R1_APPLY1</RegApplySetValueList>
        <SetValueList>
          <Item><Expression>HR_OUT1 = 0</Expression></Item>
          <Item>
            <Conditional>
              <If>
                <Condition><Expression>HR_R1_RATE1 &gt; 10</Expression></Condition>
                <Then><Expression>HR_OUT2 = 1</Expression></Then>
                <Else><Expression>HR_OUT2 = 0</Expression></Else>
              </If>
            </Conditional>
          </Item>
          <Item>
            <Conditional>
              <Switch>
                <Selector>HR_R1_MODE</Selector>
                <Cases>
                  <Case><Value>5</Value><Statement><Expression>HR_OUT3 = 5</Expression></Statement></Case>
                  <Case><Statement><ExternalDependency><TypeDependency>HR_OUT3 = 1</TypeDependency></ExternalDependency></Statement></Case>
                </Cases>
                <DefaultCase><Statement><Expression>HR_OUT3 = 0</Expression></Statement></DefaultCase>
              </Switch>
            </Conditional>
          </Item>
        </SetValueList>
      </Segment>
      <Segment/>
    </Program>
  </RTS>
  <DiagInfo>
    <Registers><R>HR_IN_TYPE</R><R>HR_OUT1_FUNC</R></Registers>
    <CheckTrueOrFalse>
      <Check>
        <Registers><R>HR_AL1_FUNC</R><R>HR_AL2_FUNC</R></Registers>
        <Values><V>3</V><V>4</V></Values>
      </Check>
    </CheckTrueOrFalse>
    <CheckParameterName>
      <Check>
        <Registers><R>HR_OUT1_FUNC</R><R>HR_OUT2_FUNC</R></Registers>
        <Value>7</Value>
      </Check>
    </CheckParameterName>
  </DiagInfo>
  <ViewMode>
    <ViewModeDefault>1</ViewModeDefault>
    <ViewIconVisible>False</ViewIconVisible>
  </ViewMode>
</Interface>
